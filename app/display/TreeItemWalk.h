#pragma once
#include "SignalTree.h"

#include <memory>
#include <vector>

namespace corvanta {

// Every item of a tree, depth first in SignalTree::nextItem's order (the children of collapsed
// items too), with no call through a std::function and no look-up of each next sibling: the pane
// walks its tree of many thousand items at every drawing. The visit must not add or remove items.
template <typename Visit> void forEachTreeItem(const std::vector<std::unique_ptr<TreeItem>>& items, Visit&& visit) {
    for (const std::unique_ptr<TreeItem>& item : items) {
        visit(item.get());
        if (!item->children.empty())
            forEachTreeItem(item->children, visit);
    }
}

template <typename Visit> void forEachTreeItem(const SignalTree& tree, Visit&& visit) {
    forEachTreeItem(tree.topLevel(), visit);
}

// Every item of the top-level items whose rows the tree's last layout put on screen (see
// SignalTree::shownRun), in the same order: what a paint of the rows on screen needs to visit.
template <typename Visit> void forEachItemOfShownRun(const SignalTree& tree, Visit&& visit) {
    const SignalTree::TopLevelRun run = tree.shownRun();
    const auto& top = tree.topLevel();
    for (std::size_t i = run.begin; i < run.end; ++i) {
        TreeItem* item = top[i].get();
        visit(item);
        if (!item->children.empty())
            forEachTreeItem(item->children, visit);
    }
}

} // namespace corvanta
