<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1">
<context>
    <name>CapturePresetManager</name>
    <message>
        <source>Repeat last recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fullscreen recording</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Record region</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Repeat last capture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fullscreen screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Region screenshot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>scroll</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web-page screenshot</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tavrel::Lumora::CapturePresetModel</name>
    <message>
        <source>only a preset&apos;s name can be changed here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the preset manager is gone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a standard preset cannot be renamed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a preset name cannot be empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the preset is no longer in the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the renamed preset could not be stored: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the renamed preset could not be stored</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Tavrel::Lumora::CaptureSettingsModel</name>
    <message>
        <source>Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Meaning</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
