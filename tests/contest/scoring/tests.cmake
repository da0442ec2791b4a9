vesk_test(tst_contestscoring contest/scoring/tst_contestscoring.cpp contest/scoring/ContestFixture.h)
vesk_test(tst_contesttransfer contest/scoring/tst_contesttransfer.cpp contest/scoring/ContestFixture.h)
vesk_test(tst_contestsheets contest/scoring/tst_contestsheets.cpp contest/scoring/ContestFixture.h)
vesk_test(tst_recordedcall contest/scoring/tst_recordedcall.cpp)
