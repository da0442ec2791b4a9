vesk_test(tst_clusterspots links/tst_clusterspots.cpp)
vesk_test(tst_clusterwindows links/tst_clusterwindows.cpp)
vesk_test(tst_convers links/tst_convers.cpp)
vesk_test(tst_ft736 links/tst_ft736.cpp)
