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
</TS>
