vesk_test(tst_mapgeometry maps/tst_mapgeometry.cpp)
vesk_test(tst_mainmap maps/tst_mainmap.cpp)
vesk_test(tst_mappasquare maps/tst_mappasquare.cpp)
# The shipped pictures and point tables against the generator's geometry.
vesk_test(tst_mapdata maps/tst_mapdata.cpp)
target_include_directories(tst_mapdata PRIVATE ${CMAKE_SOURCE_DIR}/tools/mapgen)
target_compile_definitions(tst_mapdata PRIVATE VESK_PROGRAM_DIR="${VESK_PROGRAM_DIR}")
add_dependencies(tst_mapdata resources)
