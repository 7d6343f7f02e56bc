#pragma once
// The tree of storage places and their hooks that hanging and the storage
// query show: a node per place, under it a node per hook, a hook that holds
// garments in red.

#include <Qt>

class QTreeWidget;
namespace counter {
class TtBas_Store;
class TtBas_HangPoint;
} // namespace counter

// Every node carries its place's sStkNo; a hook node also its nHookNo.
constexpr int HookTreeStkRole = Qt::UserRole + 2;
constexpr int HookTreeHookRole = Qt::UserRole + 1;

// Fills the tree with the places in their loaded order and each place's hooks
// in the order the hooks were loaded.
void BuildHookTree(QTreeWidget& tree, const counter::TtBas_Store& stores, const counter::TtBas_HangPoint& hooks);
