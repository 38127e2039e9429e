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
</TS>
