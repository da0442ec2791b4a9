#include "platform/diag/Diagnostics.h"

#include "platform/ui/Messages.h"

Q_LOGGING_CATEGORY(lcDb, "vesk.db")
Q_LOGGING_CATEGORY(lcUi, "vesk.ui")
Q_LOGGING_CATEGORY(lcPrint, "vesk.print")
Q_LOGGING_CATEGORY(lcApp, "vesk.app")
Q_LOGGING_CATEGORY(lcTables, "vesk.tables")
Q_LOGGING_CATEGORY(lcLog, "vesk.log")
Q_LOGGING_CATEGORY(lcStats, "vesk.stats")
Q_LOGGING_CATEGORY(lcMaps, "vesk.maps")
Q_LOGGING_CATEGORY(lcContest, "vesk.contest")
Q_LOGGING_CATEGORY(lcLinks, "vesk.links")

namespace vesk::diag {

namespace {
std::function<void(const Failure&)>& handler()
{
    static std::function<void(const Failure&)> h;
    return h;
}
}  // namespace

void reportFailure(const QLoggingCategory& category, const QString& what, const QString& detail)
{
    qCWarning(category).noquote() << what << '-' << detail;
    const Failure f{QString::fromLatin1(category.categoryName()), what, detail};
    if (handler()) {
        handler()(f);
        return;
    }
    ui::msgBox(detail.isEmpty() ? what : what + QStringLiteral("\n") + detail, ui::Buttons::Ok, ui::Icon::Exclamation);
}

void setFailureHandler(std::function<void(const Failure&)> handler_) { handler() = std::move(handler_); }

}  // namespace vesk::diag
