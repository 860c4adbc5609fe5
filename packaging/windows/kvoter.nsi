; The Windows installer of kvoter: kvoter.exe and the ARJ archiver arj.exe
; (with its licence, Debian's sources and our patches) into Program Files, a
; Start-menu shortcut for every user of the desktop, a desktop shortcut when
; ticked, an uninstaller with its entry among the installed programs.
; Built by scripts/package-windows:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.0.0 -DREVISION=1 -DSTAGE=DIR -DSIZE_KB=N
;            -DICON=kvoter.ico -DOUTFILE=setup.exe kvoter.nsi
; STAGE holds kvoter.exe, arj.exe and the folder arj\ (the archiver's
; licence and sources). Silent with /S (install and uninstall).
;
; Upgrading: the folder of an earlier install is remembered and reused, and
; the entry among the installed programs is the same one, so installing a
; higher revision replaces the lower one. While the program runs the
; installer asks to close it; a silent one ends with exit code 2 instead.
Unicode true
; A 32-bit installer for the 32-bit program: it runs on every Windows.
Target x86-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include x64.nsh

!define NAME "kvoter"
!define SHORTCUT "Обработка dbf для kvoter"
!define PUBLISHER "kvoter"
; The main window (app/win32): its class and caption.
!define WINDOW_CLASS "TForm1"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\kvoter"
!define SETTINGS_KEY "Software\kvoter"

Name "${SHORTCUT}"
Caption "Установка программы «${SHORTCUT}»"
UninstallCaption "Удаление программы «${SHORTCUT}»"
BrandingText "${PUBLISHER} ${VERSION}-${REVISION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES\${NAME}"
InstallDirRegKey HKLM "${SETTINGS_KEY}" "InstallDir"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.${REVISION}"
VIAddVersionKey /LANG=1049 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1049 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1049 "FileDescription" "Установка программы «${SHORTCUT}»"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}-${REVISION}"
VIAddVersionKey /LANG=1049 "ProductVersion" "${VERSION}-${REVISION}"
VIAddVersionKey /LANG=1049 "LegalCopyright" "${PUBLISHER}"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"
; The texts that would otherwise put the program's name after a verb.
ComponentText "Программа «${SHORTCUT}» и архиватор ARJ устанавливаются всегда; ярлык на рабочем столе — по желанию." \
  "" "Что установить:"
DirText "Программа «${SHORTCUT}» будет установлена в указанную папку. Чтобы выбрать другую папку, нажмите кнопку «Обзор»." \
  "Папка установки"
UninstallText "Программа «${SHORTCUT}» будет удалена с компьютера."

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Stops here while the program runs: its files could not be replaced or
; removed. Asks to close it; a silent run ends with exit code 2.
!macro REFUSE_WHILE_RUNNING
  retry:
    FindWindow $0 "${WINDOW_CLASS}" "${SHORTCUT}"
    StrCmp $0 0 free
    IfSilent 0 ask
    SetErrorLevel 2
    Quit
  ask:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Программа «${SHORTCUT}» запущена. Закройте её и нажмите «Повтор»." IDRETRY retry
    Quit
  free:
!macroend

Function .onInit
  SetShellVarContext all
  !insertmacro REFUSE_WHILE_RUNNING
  ; An install by the earlier 64-bit installer: its folder is reused.
  ${If} ${RunningX64}
    SetRegView 64
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    SetRegView 32
    ReadRegStr $2 HKLM "${SETTINGS_KEY}" "InstallDir"
    ${If} $1 != ""
    ${AndIf} $2 == ""
      StrCpy $INSTDIR $1
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetShellVarContext all
  !insertmacro REFUSE_WHILE_RUNNING
FunctionEnd

Section "Программа и архиватор ARJ" program
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "${STAGE}\kvoter.exe"
  File "${STAGE}\arj.exe"
  SetOutPath "$INSTDIR\arj"
  File /r "${STAGE}\arj\*.*"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${SHORTCUT}.lnk" "$INSTDIR\kvoter.exe"

  WriteRegStr HKLM "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${SHORTCUT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}-${REVISION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kvoter.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; One entry among the installed programs: the earlier 64-bit installer's
  ; goes.
  ${If} ${RunningX64}
    SetRegView 64
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    SetRegView 32
  ${EndIf}
SectionEnd

Section /o "Ярлык на рабочем столе" desktop
  CreateShortCut "$DESKTOP\${SHORTCUT}.lnk" "$INSTDIR\kvoter.exe"
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${SHORTCUT}.lnk"
  Delete "$DESKTOP\${SHORTCUT}.lnk"
  Delete "$INSTDIR\kvoter.exe"
  Delete "$INSTDIR\arj.exe"
  RMDir /r "$INSTDIR\arj"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "${SETTINGS_KEY}"
SectionEnd
