; The Windows installer of Kelvara (NSIS 3, Unicode). scripts/windows-package.sh makes it with
;   makensis -DVERSION=... -DSTAGE=<folder of the programs> -DICON=<kelvara.ico>
;            -DUNINSTALL_LIST=<list of the installed files> -DOUTFILE=<setup.exe> kelvara.nsi
; It installs, for every user of the machine, the folder STAGE as it is (bin\ with the programs
; and the DLLs they load, plugins\, translations\, share\proj\), Start menu entries for Kelvara
; and the plot viewer, the .SIM file type opened by Kelvara with its icon, and an uninstaller
; that removes exactly those files and entries, and the user's settings file.
; Silent: setup.exe /S [/D=C:\folder]; uninstall.exe /S. A running Kelvara or viewer (they hold
; the named mutex below) stops both, with a message, and exit status 3.
; A 64-bit installer: Kelvara runs on 64-bit Windows only, and the 64-bit stub runs under a
; 64-bit-only Wine as well.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Kelvara"
!define RUNNING_MUTEX "KelvaraProgramRunning"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvara"
!define PROGID "Kelvara.SIMA"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileDescription" "${PRODUCT} のインストーラー"
VIAddVersionKey /LANG=${LANG_JAPANESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_JAPANESE} "LegalCopyright" "Kelvara の開発者"

; Stops with a message (none when silent) and exit status 3 while Kelvara or the viewer runs:
; their program files cannot be replaced or removed under them.
!macro REFUSE_WHILE_RUNNING what
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_OK|MB_ICONSTOP "Kelvara（またはビューアー tolvexmini）が動いています。終了してから、もう一度${what}してください。" /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "Kelvara は 64 ビット版の Windows で動きます。" /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  SetRegView 64
  !insertmacro REFUSE_WHILE_RUNNING "インストール"
FunctionEnd

Section "Kelvara"
  SetShellVarContext all
  ; An earlier installation is removed first, so no file of it is left behind.
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} ${FileExists} "$1\uninstall.exe"
    ExecWait '"$1\uninstall.exe" /S /KEEPSETTINGS _?=$1'
    Delete "$1\uninstall.exe"
    RMDir "$1"
  ${EndIf}

  ; The folders above the installation folder that the installation makes (C:\測量 in
  ; C:\測量\Kelvara), nearest first, for the uninstaller to remove when they are empty.
  StrCpy $R0 "$INSTDIR"
  StrCpy $R1 0
  ${Do}
    ${GetParent} "$R0" $R0
    ${If} $R0 == ""
    ${OrIf} ${FileExists} "$R0\*.*"
      ${Break}
    ${EndIf}
    WriteRegStr HKLM "${UNINSTALL_KEY}" "CreatedFolder$R1" "$R0"
    IntOp $R1 $R1 + 1
  ${Loop}

  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Kelvara.lnk" "$INSTDIR\bin\kelvara.exe" "" "$INSTDIR\bin\kelvara.exe" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\tolvexmini（プロットビューアー）.lnk" "$INSTDIR\bin\tolvexmini.exe" "" "$INSTDIR\bin\tolvexmini.exe" 0

  ; SIMA files: *.SIM (the registry does not tell upper and lower case apart) open in Kelvara.
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "SIMA 測量データ"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" '"$INSTDIR\bin\kelvara.exe",0'
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\bin\kelvara.exe" "%1"'
  WriteRegStr HKLM "Software\Classes\.SIM" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\.SIM\OpenWithProgids" "${PROGID}" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\bin\kelvara.exe",0'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
  !insertmacro REFUSE_WHILE_RUNNING "アンインストール"
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Exactly the files the installer put there (the list is made with the installer); a folder
  ; is removed only when nothing else is left in it.
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  StrCpy $R1 0
  ${Do}
    ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "CreatedFolder$R1"
    ${If} $R0 == ""
      ${Break}
    ${EndIf}
    RMDir "$R0"
    IntOp $R1 $R1 + 1
  ${Loop}

  Delete "$SMPROGRAMS\${PRODUCT}\Kelvara.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\tolvexmini（プロットビューアー）.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  ; The .SIM type is left to another program that has taken it over since.
  ReadRegStr $0 HKLM "Software\Classes\.SIM" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue HKLM "Software\Classes\.SIM" ""
  ${EndIf}
  DeleteRegValue HKLM "Software\Classes\.SIM\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\.SIM\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\.SIM"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  DeleteRegKey HKLM "${UNINSTALL_KEY}"

  ; The settings of the user who uninstalls (the window's place, the last folder, the export
  ; options), unless an upgrade removes the old version.
  ${un.GetOptions} $CMDLINE "/KEEPSETTINGS" $1
  ${If} ${Errors}
    SetShellVarContext current
    Delete "$APPDATA\Kelvara\kelvara.ini"
    RMDir "$APPDATA\Kelvara"
  ${EndIf}
SectionEnd
