#pragma once

#include "platform/db/Recordset.h"

namespace vesk::db {

// Cancels a record set's pending AddNew or Edit when it goes out of scope, so
// a write that fails half-way leaves nothing pending. After update() nothing
// is pending and it does nothing; release() leaves a pending edit as it is.
class EditGuard {
public:
    explicit EditGuard(Recordset& rs) : rs_(&rs) {}
    ~EditGuard()
    {
        if (!rs_ || rs_->editMode() == EditMode::None) return;
        try {
            rs_->cancelUpdate();
        } catch (...) {
        }
    }
    EditGuard(const EditGuard&) = delete;
    EditGuard& operator=(const EditGuard&) = delete;

    void release() { rs_ = nullptr; }

private:
    Recordset* rs_;
};

}  // namespace vesk::db
