# The README's commands. The build itself is CMake's: see CMakePresets.json.
SHELL := /bin/bash
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: build unit resources e2e test run bench clean

# Both executables, into dist/x86/Tavrin.exe and dist/x64/Tavrin.exe.
build:
	@for preset in x86 x64; do \
	  [ -f build/$$preset/CMakeCache.txt ] || cmake --preset $$preset || exit 1; \
	  cmake --build --preset $$preset -j$(JOBS) || exit 1; \
	done
	@stat -c '%n: %s bytes' dist/x86/Tavrin.exe dist/x64/Tavrin.exe

unit:
	@[ -f build/native/CMakeCache.txt ] || cmake --preset native
	cmake --build --preset native -j$(JOBS)
	ctest --preset native -j$(JOBS)

# Checks the resources and headers of the executables that `make build` made.
resources:
	/usr/bin/python3 tests/resources/check_resources.py

# The suite builds its own programs (the probe, svctest, the sample drivers) with CMake.
e2e: build
	@if [ -x tests/e2e/run ]; then tests/e2e/run; else echo "e2e: tests/e2e/run not present, skipped"; fi

# Run in sequence, also under make -j.
test:
	scripts/bootstrap
	$(MAKE) build
	$(MAKE) unit
	$(MAKE) resources
	$(MAKE) e2e

run:
	scripts/bootstrap
	$(MAKE) build
	scripts/run

bench:
	scripts/bootstrap
	$(MAKE) build
	scripts/bench

clean:
	@# End the private Wine prefix's server before its files go.
	@if [ -d build/wine ]; then WINEPREFIX=$(CURDIR)/build/wine wineserver -k 2>/dev/null || true; fi
	rm -rf build dist
