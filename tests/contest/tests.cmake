vesk_test(tst_contestlogic contest/tst_contestlogic.cpp)
vesk_test(tst_contestheader contest/tst_contestheader.cpp)
vesk_test(tst_contestqso contest/tst_contestqso.cpp)
target_compile_definitions(tst_contestheader PRIVATE VESK_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
