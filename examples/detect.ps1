# Installed means: this package's file is the one in System32\drivers, and the driver runs.
# The hash is the package's own: (Get-FileHash mydrv.sys).Hash, taken when the package is made.
$hash = '0000000000000000000000000000000000000000000000000000000000000000'
$drivers = "$env:SystemRoot\System32\drivers"
if (Test-Path "$env:SystemRoot\Sysnative\cmd.exe") { $drivers = "$env:SystemRoot\Sysnative\drivers" }
$file = Join-Path $drivers 'mydrv.sys'
if ((Test-Path $file) -and (Get-FileHash $file -Algorithm SHA256).Hash -eq $hash -and
    (sc.exe query mydrv | Select-String -SimpleMatch 'RUNNING')) {
  'mydrv is installed and running'
}
