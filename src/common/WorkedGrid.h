#pragma once

class QString;

namespace vesk {

// What the log and cluster windows drive in the worked-by-band and
// worked-by-mode windows.
class WorkedGrid {
public:
    virtual ~WorkedGrid() = default;
    // Searches the texts its CallQso and Locator boxes hold now.
    virtual void cmSearch_Click() = 0;
    // Write the CallQso and Locator boxes; neither searches.
    virtual void setCall(const QString& call) = 0;
    virtual void setLocator(const QString& locator) = 0;
    // Searches when text differs from the last one given here.
    virtual void autoSearch(const QString& text) = 0;
};

}  // namespace vesk
