#pragma once

#include "platform/print/RecordingPrinter.h"

namespace vesk::test {

// A recording printer that hands its calls over when the window is done with it.
class KeptPrinter : public print::RecordingPrinter {
public:
    KeptPrinter(print::RecordingPrinter& keep, double heightMm, double widthMm)
        : RecordingPrinter(heightMm, widthMm), keep_(keep)
    {
    }
    ~KeptPrinter() override { keep_.calls = calls; }

private:
    print::RecordingPrinter& keep_;
};

}  // namespace vesk::test
