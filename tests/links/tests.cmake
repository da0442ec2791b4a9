vesk_test(tst_clusterspots links/tst_clusterspots.cpp)
vesk_test(tst_clusterwindows links/tst_clusterwindows.cpp)
vesk_test(tst_convers links/tst_convers.cpp)
