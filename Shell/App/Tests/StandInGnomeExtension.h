#pragma once
// Our GNOME Shell extension as the shell meets it on the bus, and no more: it takes
// SetClipboard and GrabAccelerators (refusing the keys in taken) and sends the two signals, each
// message checked against what Shell/GnomeExtension/bridge.xml declares (and extension.js
// exports from it). Needs GNOME_BRIDGE_XML, the path of that file.
#include "GnomeBridge.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zent::shell {

// Member name to the signature of its arguments (in-arguments for a method), from bridge.xml.
inline std::map<QString, QString> declaredSignatures() {
    QFile file(QStringLiteral(GNOME_BRIDGE_XML));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("bridge.xml not found");
    std::map<QString, QString> signatures;
    QXmlStreamReader xml(&file);
    QString member;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("method") || xml.name() == QLatin1String("signal")) {
            member = xml.attributes().value("name").toString();
            signatures[member];
        } else if (xml.name() == QLatin1String("arg") && xml.attributes().value("direction") != QLatin1String("out")) {
            signatures[member] += xml.attributes().value("type").toString();
        }
    }
    return signatures;
}

std::string stringAt(const JSONValue& value, const char* key) {
    const JSONValue* at = value.get(key);
    return at && at->stringValue() ? *at->stringValue() : std::string();
}

class StandInExtension : public QDBusVirtualObject {
public:
    explicit StandInExtension(QDBusConnection bus) : bus_(bus), declared_(declaredSignatures()) {}

    bool enable() {
        return bus_.registerVirtualObject(GnomeBridge::objectPath, this) && bus_.registerService(GnomeBridge::busName);
    }
    void disable() {
        bus_.unregisterService(GnomeBridge::busName);
        bus_.unregisterObject(GnomeBridge::objectPath);
    }

    void copy(const QStringList& types, const QVariantMap& contents) {
        emitSignal("ClipboardChanged", {types, contents});
    }
    void press(const QString& action) { emitSignal("ActionActivated", {action}); }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String(GnomeBridge::interfaceName)) return false;
        const auto declared = declared_.find(message.member());
        // A call the extension does not export, or with other arguments, GJS refuses.
        if (declared == declared_.end() || declared->second != message.signature()) {
            wrongCalls.push_back(message.member() + "(" + message.signature() + ")");
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
            return true;
        }
        if (message.member() == QLatin1String("SetClipboard")) {
            written.push_back({message.arguments().at(0).toString(), message.arguments().at(1).toByteArray()});
            connection.send(message.createReply());
        } else if (message.member() == QLatin1String("GrabAccelerators")) {
            grabbed = qdbus_cast<QMap<QString, QString>>(message.arguments().at(0));
            QStringList refused;
            for (auto it = grabbed.begin(); it != grabbed.end(); ++it)
                if (taken.contains(it.value())) refused << it.key();
            ++grabCalls;
            connection.send(message.createReply(QVariant(refused)));
        }
        return true;
    }

    std::vector<std::pair<QString, QByteArray>> written;
    QMap<QString, QString> grabbed;
    int grabCalls = 0;
    // Accelerators GNOME Shell or another program holds already.
    QStringList taken{QStringLiteral("bad")};
    std::vector<QString> wrongCalls;

private:
    void emitSignal(const char* name, const QVariantList& arguments) {
        QDBusMessage signal = QDBusMessage::createSignal(GnomeBridge::objectPath, GnomeBridge::interfaceName, name);
        signal.setArguments(arguments);
        QString signature;
        for (const QVariant& argument : arguments) signature += QString::fromLatin1(QDBusMetaType::typeToSignature(argument.metaType()));
        ASSERT_EQ(signature, declared_.at(name)) << name;
        ASSERT_TRUE(bus_.send(signal));
    }

    QDBusConnection bus_;
    std::map<QString, QString> declared_;
};

}  // namespace zent::shell
