echo on
rem a comment
:: another
echo %0 %%PATH%% %HOME% %UNSET%
echo.
echo
cd ..
cd "C:\"
start "Title" /low prog a\"b "c d" e\\
@echo off
start /normal missing.exe
