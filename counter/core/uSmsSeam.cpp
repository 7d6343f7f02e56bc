/*
 * Holds one SMS callback for the whole program: SetSmsNotifier replaces it, and NotifyBySms does
 * nothing while it is empty.
 */
#include "counter/core/uDatabase.h"

namespace {
TdmDatabase::TSmsNotifier& notifier()
{
    static TdmDatabase::TSmsNotifier n;
    return n;
}
} // namespace

void TdmDatabase::SetSmsNotifier(TSmsNotifier n) { notifier() = std::move(n); }

void TdmDatabase::NotifyBySms(const QString& text, const QString& mobile, int mode)
{
    if (notifier())
        notifier()(text, mobile, mode);
}
