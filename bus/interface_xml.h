#pragma once

#include <QString>
#include <string_view>

namespace rqv5::bus {

// The standard interfaces the station answers besides its own, as D-Bus
// defines them; the station's own are the files of this folder
// (documents::Station1 and Cable1, interface_documents.h). All of them are
// read by introspection.h: the one list of what a call may name.
namespace documents {

inline constexpr std::string_view ObjectManager = R"xml(<interface name="org.freedesktop.DBus.ObjectManager">
    <method name="GetManagedObjects">
      <arg name="objects" type="a{oa{sa{sv}}}" direction="out"/>
    </method>
    <signal name="InterfacesAdded">
      <arg name="object" type="o"/>
      <arg name="interfaces" type="a{sa{sv}}"/>
    </signal>
    <signal name="InterfacesRemoved">
      <arg name="object" type="o"/>
      <arg name="interfaces" type="as"/>
    </signal>
  </interface>
)xml";

// Not in the station's own introspection: read only to check the calls to it.
inline constexpr std::string_view Properties = R"xml(<interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="props" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
)xml";

} // namespace documents

// The <interface> element of Station1 or Cable1 as the installed
// introspection files give it (the files are built in).
QString interfaceXml(const QString& interface);
// The standard ObjectManager's <interface> element.
QString objectManagerXml();

} // namespace rqv5::bus
