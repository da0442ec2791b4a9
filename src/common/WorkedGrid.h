#pragma once

namespace vesk {

// What the log window drives in the worked-by-band and worked-by-mode
// windows, besides their CallQso and Locator boxes.
class WorkedGrid {
public:
    virtual ~WorkedGrid() = default;
    // Searches the texts its CallQso and Locator boxes hold now.
    virtual void cmSearch_Click() = 0;
};

}  // namespace vesk
