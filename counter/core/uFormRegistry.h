#pragma once
// The forms the main window opens, by the name of the action that opens them.
// Each feature registers its opener (which checks the right itself, usually
// through OpenFormWithRight); an action without an opener is hidden, so a
// feature appears in the main window when it registers, with no change there.

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace forms {

using Opener = std::function<void(QWidget* owner)>;

void Register(const QString& action, Opener opener);
// The opener of an action, or nullptr when its feature is not there.
const Opener* Find(const QString& action);
void Unregister(const QString& action);
// The actions that have an opener, in the order of their names.
QStringList Actions();

// Forms that open on one order found elsewhere (pickup from the document
// query), by the name of their action. The caller checks the right.
using DocOpener = std::function<void(QWidget* owner, const QString& docNo)>;
void RegisterDocOpener(const QString& action, DocOpener opener);
// The order opener of an action, or nullptr when its feature is not there.
const DocOpener* FindDocOpener(const QString& action);

} // namespace forms

// Registers the openers of every form the counter program has.
void RegisterCounterForms();
