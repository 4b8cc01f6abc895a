; Wi-Fi driver update with NSIS that keeps the user's wireless profiles.
;
; It puts corvane.exe and devcon.exe in a folder of Program Files that outlasts the installer,
; saves the adapter's profiles there, removes the adapter and installs the new driver, then puts
; the profiles back. Until a restore has ended well, one is arranged for an administrator's next
; logon, so a restart, an adapter that comes back late or an installer stopped halfway loses
; nothing.
;
; Build (on Windows or Linux):
;   makensis -DCORVANE_EXE=..\corvane.exe -DDEVCON_EXE=..\devcon.exe driver-update.nsi
; Silent install: driver-update.exe /S. Its exit code: 0 all went well; 2 stopped before the
; adapter was touched (the backup did not say "saved" or "nothing to save": driver-update.log,
; beside the installer's files, gives the status it read, a crash's as 3221225477, which is
; 0xC0000005); 3 the driver is in
; but not every profile came back (see corvane.log); 3010 the driver is in and a restart finishes
; the job (the profiles come back at the next administrator's logon).

Unicode true
!ifdef TARGET
  Target ${TARGET}          ; amd64-unicode for a 64-bit installer, x86-unicode for a 32-bit one
!endif
!include LogicLib.nsh
!include x64.nsh

; ---- Change these for your adapter and your driver package ------------------------------------
!ifndef HARDWARE_ID
  !define HARDWARE_ID "USB\VID_AAAA&PID_BBBB"   ; your adapter's hardware ID, or how it starts
!endif
!ifndef DRIVER_DIR
  !define DRIVER_DIR "..\driver"                 ; the folder of your driver package
!endif
!define DRIVER_INF "netexample.inf"              ; its INF file
; Where corvane.exe runs and keeps the profiles: a folder that outlasts the installer and that only
; administrators and the system can write to. Program Files is such a folder; the installer's
; temporary folder ($PLUGINSDIR) is deleted when it ends, and a folder the user picks (/D=) may be
; one that anyone can write to. It stays put whatever /D= says.
!if ${NSIS_PTR_SIZE} > 4
  !define TOOLS "$PROGRAMFILES64\Example Wi-Fi driver"
!else
  !define TOOLS "$PROGRAMFILES\Example Wi-Fi driver"
!endif
!define RUNONCE "Software\Microsoft\Windows\CurrentVersion\RunOnce"
!define RUNONCE_NAME "Example Wi-Fi profiles"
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
Var Installed  ; devcon's of the driver install (1: a restart is needed)
Var Restored   ; corvane's of the restore
Var Report     ; the installer's own log

Section "Driver"
  ; The restore after a restart goes where Windows looks for it, in the 64-bit registry on 64-bit
  ; Windows (a 32-bit installer's writes would otherwise go to its own view).
  !if ${NSIS_PTR_SIZE} <= 4
    ${If} ${RunningX64}
      SetRegView 64
    ${EndIf}
  !endif
  SetOutPath "$INSTDIR"
  FileOpen $Report "$INSTDIR\driver-update.log" a
  FileSeek $Report 0 END

  SetOutPath "${TOOLS}"
  File "/oname=corvane.exe" "${CORVANE_EXE}"
  File "/oname=devcon.exe" "${DEVCON_EXE}"
  CreateDirectory "${TOOLS}\ProfileBackup"   ; where netsh saves the profiles on Vista and later
  SetOutPath "$INSTDIR\driver"
  File /r "${DRIVER_DIR}\*.*"

  ; 1. Save the profiles. /newer: on Windows 8 to 11 they are saved too (without it the backup
  ; ends 3, "nothing is saved on this Windows", and the adapter would go with its profiles).
  ; Go on only on 0 (saved) or 1 to 3 (nothing to save); every other value stops before the
  ; adapter is touched: 4 and up, a crash (0xC0000005 reads -1073741819) or a tool that never ran.
  ; A program that could not be started sets the error flag and leaves the variable as it was: it
  ; is set to a text first, so a tool that never ran never reads as a status. ${Select} compares
  ; text: no number outside the four slips through a range.
  StrCpy $Saved "not started"
  ClearErrors
  ExecWait '"${TOOLS}\corvane.exe" /b /newer /status /log ${HARDWARE_ID}' $Saved
  ${If} ${Errors}
    StrCpy $Saved "not started"
  ${EndIf}
  FileWrite $Report "corvane /b: $Saved$\r$\n"
  ${Select} $Saved
  ${Case4} 0 1 2 3
    DetailPrint "The backup ended with $Saved: going on."
  ${CaseElse}
    FileWrite $Report "stopped: the adapter is left as it is$\r$\n"
    FileClose $Report
    Abort "Driver not updated: the backup of the wireless profiles ended with $Saved, not $\"saved$\" or $\"nothing to save$\". See ${TOOLS}\corvane.log."
  ${EndSelect}

  ; 2. Until a restore has ended well, one runs at an administrator's next logon.
  WriteRegStr HKLM "${RUNONCE}" "${RUNONCE_NAME}" '"${TOOLS}\corvane.exe" /r /newer /status /log ${HARDWARE_ID}'

  ; 3. Remove the adapter and install the new driver (your own way of doing it goes here).
  ExecWait '"${TOOLS}\devcon.exe" remove "${HARDWARE_ID}*"'
  StrCpy $Installed "not started"
  ExecWait '"${TOOLS}\devcon.exe" update "$INSTDIR\driver\${DRIVER_INF}" "${HARDWARE_ID}"' $Installed
  FileWrite $Report "devcon update: $Installed$\r$\n"
  ${If} $Installed == "1"
    SetRebootFlag true
  ${EndIf}

  ; 4. Put the profiles back once the adapter is there again (corvane waits up to 91 s for it).
  StrCpy $Restored "not started"
  ClearErrors
  ExecWait '"${TOOLS}\corvane.exe" /r /newer /status /log ${HARDWARE_ID}' $Restored
  ${If} ${Errors}
    StrCpy $Restored "not started"
  ${EndIf}
  FileWrite $Report "corvane /r: $Restored$\r$\n"
  ${Select} $Restored
  ${Case4} 0 1 2 3
    DeleteRegValue HKLM "${RUNONCE}" "${RUNONCE_NAME}"
    ${If} ${RebootFlag}
      SetErrorLevel 3010
    ${EndIf}
  ${Case} 5
    DetailPrint "The adapter did not come back within 91 s: the profiles come back after a restart."
    FileWrite $Report "restart: the restore runs at the next administrator's logon$\r$\n"
    SetRebootFlag true
    SetErrorLevel 3010
  ${CaseElse}
    DetailPrint "Not every wireless profile came back (code $Restored); see ${TOOLS}\corvane.log."
    SetErrorLevel 3
  ${EndSelect}
  FileClose $Report
SectionEnd
