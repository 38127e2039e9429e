<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CapturePresetManager</name>
    <message>
        <source>Repeat last recording</source>
        <translation>Letzte Aufnahme wiederholen</translation>
    </message>
    <message>
        <source>Fullscreen recording</source>
        <translation>Vollbildaufnahme</translation>
    </message>
    <message>
        <source>Record region</source>
        <translation>Bereich aufnehmen</translation>
    </message>
    <message>
        <source>Repeat last capture</source>
        <translation>Letztes Bildschirmfoto wiederholen</translation>
    </message>
    <message>
        <source>Fullscreen screenshot</source>
        <translation>Vollbild-Bildschirmfoto</translation>
    </message>
    <message>
        <source>Region screenshot</source>
        <translation>Bereichs-Bildschirmfoto</translation>
    </message>
    <message>
        <source>scroll</source>
        <translation>scroll</translation>
    </message>
    <message>
        <source>Web-page screenshot</source>
        <translation>Webseiten-Bildschirmfoto</translation>
    </message>
</context>
<context>
    <name>Tavrel::Lumora::CapturePresetModel</name>
    <message>
        <source>only a preset&apos;s name can be changed here</source>
        <translation>hier kann nur der Name einer Voreinstellung geändert werden</translation>
    </message>
    <message>
        <source>the preset manager is gone</source>
        <translation>die Verwaltung der Voreinstellungen ist nicht mehr vorhanden</translation>
    </message>
    <message>
        <source>a standard preset cannot be renamed</source>
        <translation>eine Standard-Voreinstellung kann nicht umbenannt werden</translation>
    </message>
    <message>
        <source>a preset name cannot be empty</source>
        <translation>der Name einer Voreinstellung darf nicht leer sein</translation>
    </message>
    <message>
        <source>the preset is no longer in the list</source>
        <translation>die Voreinstellung ist nicht mehr in der Liste</translation>
    </message>
    <message>
        <source>the renamed preset could not be stored: %1</source>
        <translation>die umbenannte Voreinstellung konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>the renamed preset could not be stored</source>
        <translation>die umbenannte Voreinstellung konnte nicht gespeichert werden</translation>
    </message>
</context>
<context>
    <name>Tavrel::Lumora::CaptureSettingsModel</name>
    <message>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standardwert</translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation>Bedeutung</translation>
    </message>
</context>
</TS>
