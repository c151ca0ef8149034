#include "vkey/panel/KeyTree.h"

#include <QTreeWidget>
#include <string>

#include "common/SkfAbi/SkfApi.h"

namespace vkey::panel {

namespace {

enum Column { kName, kPlugged, kPin, kTries, kKeyPair, kSensor, kAttributes, kOwner };

QString text(const std::string& s) {
  return QString::fromStdString(s);
}

QString attributesText(uint32_t attr) {
  QStringList parts;
  if (attr & FP_ATTR_CRYPTO) parts << QStringLiteral("crypto");
  if (attr & FP_ATTR_WBF) parts << QStringLiteral("login");
  parts << QStringLiteral("0x%1").arg(attr, 0, 16);
  return parts.join(QLatin1Char(' '));
}

QString sensorText(const proto::KeyStatus& k) {
  QString s = k.fingerOnSensor.empty() ? QStringLiteral("-") : text(k.fingerOnSensor);
  if (k.registering.running) {
    s += QStringLiteral(", enrolling record %1 (%2 of %3)")
             .arg(k.registering.id)
             .arg(k.registering.accepted)
             .arg(k.fp.enrollCount);
  }
  if (k.capturing.running) {
    s += QStringLiteral(", login capture %1 of %2").arg(k.capturing.accepted).arg(k.captureCount);
  }
  return s;
}

QTreeWidgetItem* keyItem(const proto::KeyStatus& k) {
  auto* item = new QTreeWidgetItem;
  const QString vid =
      QString::number(k.key.vendorId, 16).toUpper().rightJustified(4, QLatin1Char('0'));
  item->setText(kName, QStringLiteral("%1 (vid %2)").arg(text(k.key.serial), vid));
  item->setData(kName, Qt::UserRole, text(k.key.serial));
  item->setText(kPlugged, k.key.plugged ? QStringLiteral("plugged") : QStringLiteral("unplugged"));
  item->setText(kPin, k.pinDefault ? QStringLiteral("default") : QStringLiteral("changed"));
  item->setText(kTries, QStringLiteral("%1 of %2").arg(k.pinRemaining).arg(k.pinMaxRetries));
  item->setText(kKeyPair, k.hasKeyPair ? text(k.publicKeyFingerprint) : QStringLiteral("none"));
  item->setText(kSensor, sensorText(k));
  for (const proto::RecordInfo& r : k.fp.records) {
    auto* child = new QTreeWidgetItem(item);
    child->setText(kName, QStringLiteral("#%1 \"%2\"").arg(r.id).arg(text(r.name)));
    child->setData(kName, Qt::UserRole, text(k.key.serial));
    child->setText(kAttributes, attributesText(r.attr));
    if (!r.owner.empty()) {
      child->setText(kOwner, text(r.owner) + QStringLiteral(" (sub-factor %1)").arg(r.subFactor));
    }
  }
  return item;
}

}  // namespace

QStringList keyTreeColumns() {
  return {QStringLiteral("Key / record"), QStringLiteral("Plugged"),  QStringLiteral("PIN"),
          QStringLiteral("Tries left"),   QStringLiteral("Key pair"), QStringLiteral("Sensor"),
          QStringLiteral("Attributes"),   QStringLiteral("Owner")};
}

void fillKeyTree(QTreeWidget& tree, const std::vector<proto::KeyStatus>& keys) {
  const QString current = serialOfItem(tree.currentItem());
  // Refilling must not move the serial field: the selection signal stays quiet.
  const bool blocked = tree.blockSignals(true);
  tree.clear();
  for (const proto::KeyStatus& k : keys) {
    QTreeWidgetItem* item = keyItem(k);
    tree.addTopLevelItem(item);
    item->setExpanded(true);
    if (!current.isEmpty() && text(k.key.serial) == current) tree.setCurrentItem(item);
  }
  tree.blockSignals(blocked);
}

QString serialOfItem(const QTreeWidgetItem* item) {
  return item ? item->data(kName, Qt::UserRole).toString() : QString();
}

}  // namespace vkey::panel
