// The tree of keys and their records that the panel shows.
#pragma once

#include <QStringList>
#include <vector>

#include "vkey/protocol/Messages.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vkey::panel {

QStringList keyTreeColumns();

// Replaces the tree's rows: one row per key, its records as child rows. The row of
// the key that was current stays current.
void fillKeyTree(QTreeWidget& tree, const std::vector<proto::KeyStatus>& keys);

// The serial of the key a row (or one of its record rows) belongs to.
QString serialOfItem(const QTreeWidgetItem* item);

}  // namespace vkey::panel
