@echo off
rem The LabelMonitor test kit: runs the whole suite natively from this folder,
rem with no build and nothing installed:
rem     run-tests.cmd [WORD ...]
rem (only the tests whose program or name holds one of the WORDs, when given).
rem A line per test, "N passed, N failed" at the end, and the JUnit report
rem testkit-report.xml beside this file. README.txt says more.
rem
rem The viewer tests need the stand-in viewer where the monitor looks for the
rem viewer, the system directory. It is put there only when this runs elevated
rem and no ZemBmpViewer.exe is there yet, and removed again at the end; a
rem viewer that is installed is never replaced (the viewer tests are then
rem skipped, saying why). Nothing else on the machine is changed.
setlocal EnableExtensions
set "KIT=%~dp0"
set "SYSDIR=%SystemRoot%\System32"
if exist "%SystemRoot%\Sysnative\cmd.exe" set "SYSDIR=%SystemRoot%\Sysnative"
set "VIEWER=%SYSDIR%\ZemBmpViewer.exe"
set "PUT="
if exist "%VIEWER%" goto viewer_there
fltmc >nul 2>&1
if errorlevel 1 goto not_elevated
copy /b "%KIT%bin\ZemBmpViewer.exe" "%VIEWER%" >nul
if errorlevel 1 goto not_copied
set "PUT=1"
echo run-tests: the stand-in viewer put into %SYSDIR% for this run
goto run
:viewer_there
echo run-tests: %VIEWER% is there already and stays: the viewer tests run only if it is the kit's own stand-in
goto run
:not_elevated
echo run-tests: not elevated, so the stand-in viewer is not put into %SYSDIR%: the viewer tests are skipped
goto run
:not_copied
echo run-tests: the stand-in viewer could not be copied into %SYSDIR%: the viewer tests are skipped
:run
"%KIT%bin\lmkit.exe" "%KIT%." %*
set "STATUS=%ERRORLEVEL%"
if not defined PUT goto native
del "%VIEWER%"
if exist "%VIEWER%" (echo run-tests: could not remove %VIEWER%: delete it by hand) else (echo run-tests: the stand-in viewer removed from %SYSDIR%)
:native
type "%KIT%NATIVE-ONLY.txt"
exit /b %STATUS%
