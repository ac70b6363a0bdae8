@echo off
cd /d "C:\Program Files\Zarvex"
echo Rendering frame 1...
start /belownormal zarvex_console.exe -seed 42 "C:\out\a.zvs" -o C:/out/a.png
echo Done!
echo ------------------
