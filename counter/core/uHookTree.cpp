/*
 * Rebuilds the tree in two passes: the places first, kept by sStkNo in a map, then each hook under
 * the place with the same number.
 */
#include "counter/core/uHookTree.h"

#include "counter/tables/uSystBas_HangPoint.h"
#include "counter/tables/uSystBas_Store.h"

#include <QTreeWidget>

#include <map>

void BuildHookTree(QTreeWidget& tree, const counter::TtBas_Store& stores, const counter::TtBas_HangPoint& hooks)
{
    tree.clear();
    std::map<QString, QTreeWidgetItem*> places;
    for (const auto& place : stores.Records) {
        auto* top = new QTreeWidgetItem(&tree, {place->sStkName});
        top->setData(0, HookTreeStkRole, place->sStkNo);
        // If an sStkNo comes twice, emplace keeps the first node and the hooks go under that one.
        places.emplace(place->sStkNo, top);
    }
    for (const auto& hook : hooks.Records) {
        const auto it = places.find(hook->sStkNo);
        // A hook whose place was not loaded gets no node.
        if (it == places.end())
            continue;
        auto* child = new QTreeWidgetItem(it->second, {QString::number(hook->nHookNo)});
        child->setData(0, HookTreeStkRole, hook->sStkNo);
        child->setData(0, HookTreeHookRole, hook->nHookNo);
        if (hook->nQty > 0)
            child->setForeground(0, Qt::red);
    }
}
