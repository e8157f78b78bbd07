@echo off
rem Tavrin takes no quotes, so the driver's path goes as the folder's short form, which has
rem no blanks; a volume without short names keeps them, and the run would get a split path.
set "HERE=%~dps0"
if not "%HERE: =%"=="%HERE%" exit /b 161
"%~dp0Tavrin.exe" /i /m /s /e %HERE%mydrv.sys
exit /b %errorlevel%
