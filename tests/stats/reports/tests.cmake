vesk_test(tst_reportengine stats/reports/tst_reportengine.cpp)
target_compile_definitions(tst_reportengine PRIVATE VESK_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
vesk_test(tst_printreports stats/reports/tst_printreports.cpp)
target_compile_definitions(tst_printreports PRIVATE VESK_RESOURCES_DIR="${CMAKE_SOURCE_DIR}/resources")
