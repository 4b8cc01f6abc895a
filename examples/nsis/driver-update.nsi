; Wi-Fi driver update with NSIS that keeps the user's wireless profiles.
;
; It unpacks corvane.exe and devcon.exe, saves the adapter's profiles, removes the adapter and
; installs the new driver, then puts the profiles back and keeps corvane's log beside its own.
;
; Build (on Windows or Linux):
;   makensis -DCORVANE_EXE=..\corvane.exe -DDEVCON_EXE=..\devcon.exe driver-update.nsi
; Silent install: driver-update.exe /S  (the installer's exit code is 0 when all went well)

Unicode true
!ifdef TARGET
  Target ${TARGET}          ; amd64-unicode for a 64-bit installer, x86-unicode for a 32-bit one
!endif
!include LogicLib.nsh

; ---- Change these for your adapter and your driver package ------------------------------------
!ifndef HARDWARE_ID
  !define HARDWARE_ID "USB\VID_AAAA&PID_BBBB"   ; your adapter's hardware ID, or how it starts
!endif
!ifndef DRIVER_DIR
  !define DRIVER_DIR "..\driver"                 ; the folder of your driver package
!endif
!define DRIVER_INF "netexample.inf"              ; its INF file
; ---- Where the two programs come from --------------------------------------------------------
!ifndef CORVANE_EXE
  !define CORVANE_EXE "corvane.exe"
!endif
!ifndef DEVCON_EXE
  !define DEVCON_EXE "devcon.exe"
!endif
!ifndef OUTFILE
  !define OUTFILE "driver-update.exe"
!endif

Name "Example Wi-Fi driver"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Example Wi-Fi driver"
RequestExecutionLevel admin
ShowInstDetails show

Var Saved      ; corvane's status of the backup
Var Restored   ; and of the restore
Var Report     ; the installer's own log

Section "Driver"
  SetOutPath "$INSTDIR"
  FileOpen $Report "$INSTDIR\driver-update.log" a
  FileSeek $Report 0 END

  ; corvane.exe and devcon.exe run from the installer's private folder: never from a folder that
  ; other users can write to. corvane.log and the profile folder are made beside corvane.exe.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "/oname=corvane.exe" "${CORVANE_EXE}"
  File "/oname=devcon.exe" "${DEVCON_EXE}"
  CreateDirectory "$PLUGINSDIR\ProfileBackup"   ; where netsh saves the profiles on Vista and later
  SetOutPath "$INSTDIR\driver"
  File /r "${DRIVER_DIR}\*.*"

  ; 1. Save the profiles. 0 saved, 1 to 3 nothing to save (go on), 4 and up: not all saved.
  ; A program that could not be started sets the error flag and leaves the exit code variable as
  ; it was: it is set to a failure first, so a tool that never ran never reads as "saved".
  StrCpy $Saved "not started"
  ClearErrors
  ExecWait '"$PLUGINSDIR\corvane.exe" /b /status /log ${HARDWARE_ID}' $Saved
  ${If} ${Errors}
    StrCpy $Saved "not started"
  ${EndIf}
  FileWrite $Report "corvane /b: $Saved$\r$\n"
  ${If} $Saved == "not started"
    FileClose $Report
    Abort "Driver not updated: corvane.exe could not be started, so no wireless profile was saved."
  ${EndIf}
  ${If} $Saved >= 4
    ; Removing the adapter now would lose the profiles that were not saved.
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "Not all wireless profiles could be saved (code $Saved).$\nUpdate the driver anyway?" /SD IDNO IDYES update_anyway
      Call KeepCorvaneLog
      Abort "Driver not updated: the wireless profiles could not be saved."
    update_anyway:
  ${EndIf}

  ; 2. Remove the adapter and install the new driver (your own way of doing it goes here).
  ExecWait '"$PLUGINSDIR\devcon.exe" remove "${HARDWARE_ID}*"'
  ExecWait '"$PLUGINSDIR\devcon.exe" update "$INSTDIR\driver\${DRIVER_INF}" "${HARDWARE_ID}"'

  ; 3. Put the profiles back once the adapter is there again (corvane waits up to 91 s for it).
  StrCpy $Restored "not started"
  ClearErrors
  ExecWait '"$PLUGINSDIR\corvane.exe" /r /status /log ${HARDWARE_ID}' $Restored
  ${If} ${Errors}
    StrCpy $Restored "not started"
  ${EndIf}
  FileWrite $Report "corvane /r: $Restored$\r$\n"
  ${If} $Restored == "not started"
    DetailPrint "corvane.exe could not be started: the saved profiles wait for corvane.exe /r."
    StrCpy $Restored 4
  ${ElseIf} $Restored == 5
    DetailPrint "The adapter did not come back within 91 s; a restart may be needed."
  ${ElseIf} $Restored >= 4
    DetailPrint "Not every wireless profile came back (code $Restored); see corvane.log."
  ${EndIf}
  Call KeepCorvaneLog
  ${If} $Restored >= 4
    SetErrorLevel 3
  ${EndIf}
SectionEnd

; $PLUGINSDIR is deleted when the installer ends: corvane's log is kept beside the installer's.
Function KeepCorvaneLog
  FileClose $Report
  CopyFiles /SILENT "$PLUGINSDIR\corvane.log" "$INSTDIR\corvane.log"
FunctionEnd
