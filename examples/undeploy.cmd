@echo off
rem The name is all that /u needs, and it is the file's: the folder does not matter here.
"%~dp0Tavrin.exe" /u /s /e mydrv.sys
set RESULT=%errorlevel%
rem 1060: no entry left (as after the restart that a 3010 asked for); only the copy remains.
if %RESULT%==1060 set RESULT=0
rem A 32-bit cmd on 64-bit Windows reaches the real System32 only as Sysnative.
set "DRIVERS=%SystemRoot%\System32\drivers"
if exist "%SystemRoot%\Sysnative\cmd.exe" set "DRIVERS=%SystemRoot%\Sysnative\drivers"
if %RESULT%==0 if exist "%DRIVERS%\mydrv.sys" del "%DRIVERS%\mydrv.sys"
exit /b %RESULT%
