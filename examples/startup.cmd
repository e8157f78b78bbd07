@echo off
rem At every start of the machine: a driver that runs already is left alone.
sc query mydrv | find "RUNNING" >nul
if not errorlevel 1 exit /b 0
cmd /c \\server\deploy\mydrv\deploy.cmd
exit /b %errorlevel%
