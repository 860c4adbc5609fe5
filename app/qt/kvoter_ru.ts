<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- What Qt's own Russian catalogue (qtbase_ru) lacks, and the texts of the
     open dialog's columns (file_dialog_columns.cpp). Compiled by the build
     with Qt's lrelease and asked before qtbase_ru. -->
<TS version="2.1" language="ru_RU">
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <extracomment>Qt's catalogue keeps the Latin "OK"; a Russian Windows writes it in Cyrillic.</extracomment>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Диск</translation>
    </message>
</context>
<context>
    <name>FileDialogColumns</name>
    <message numerus="yes">
        <source>%Ln byte(s)</source>
        <translation>
            <numerusform>%Ln байт</numerusform>
            <numerusform>%Ln байта</numerusform>
            <numerusform>%Ln байт</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 file</source>
        <extracomment>a file's type by the suffix of its name</extracomment>
        <translation>Файл «%1»</translation>
    </message>
    <message>
        <source>File</source>
        <extracomment>a file's type when its name has no suffix</extracomment>
        <translation>Файл</translation>
    </message>
</context>
</TS>
