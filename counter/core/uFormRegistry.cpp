/*
 * Keeps two separate maps from action name to opener, one for forms opened plainly and one for
 * forms opened on an order. Registering a name again replaces its opener.
 */
#include "counter/core/uFormRegistry.h"

#include <map>

namespace forms {

namespace {
std::map<QString, Opener>& registry()
{
    // Created at the first call, so an opener can be registered even while other static objects
    // are being built.
    static std::map<QString, Opener> r;
    return r;
}
std::map<QString, DocOpener>& docOpeners()
{
    static std::map<QString, DocOpener> r;
    return r;
}
} // namespace

void Register(const QString& action, Opener opener) { registry()[action] = std::move(opener); }

// The pointer stays good while other actions come and go, until this one is unregistered.
const Opener* Find(const QString& action)
{
    const auto it = registry().find(action);
    return it == registry().end() ? nullptr : &it->second;
}

void Unregister(const QString& action) { registry().erase(action); }

QStringList Actions()
{
    QStringList names;
    for (const auto& [action, opener] : registry())
        names << action;
    return names;
}

void RegisterDocOpener(const QString& action, DocOpener opener) { docOpeners()[action] = std::move(opener); }

const DocOpener* FindDocOpener(const QString& action)
{
    const auto it = docOpeners().find(action);
    return it == docOpeners().end() ? nullptr : &it->second;
}

} // namespace forms
