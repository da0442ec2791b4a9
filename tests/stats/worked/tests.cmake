vesk_test(tst_worked stats/worked/tst_worked.cpp)
