# The README's commands. The build itself is CMake's: see CMakePresets.json.
SHELL := /bin/bash
JOBS := $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: build unit fuzz resources e2e test run bench clean
.PHONY: clang format format-check tidy shellcheck pyflakes dist dist-check screenshot

# Both executables, into dist/x86/Tavrin.exe and dist/x64/Tavrin.exe. The build time is the
# commit's unless SOURCE_DATE_EPOCH says otherwise, so a build of the commit that a release was
# made from gives the release's bytes again, and its SHA256SUMS still checks. A signed release in
# dist/ stops the build (and so make test, run, bench) rather than be replaced, unless it is
# being signed again.
build dist dist-check: export SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
build:
	scripts/bootstrap build
	@[ -n "$$SIGN_CERT" ] || /usr/bin/python3 scripts/dist --before-build
	@for preset in x86 x64; do \
	  [ -f build/$$preset/CMakeCache.txt ] || cmake --preset $$preset || exit 1; \
	  cmake --build --preset $$preset -j$(JOBS) || exit 1; \
	done
	@stat -c '%n: %s bytes' dist/x86/Tavrin.exe dist/x64/Tavrin.exe

unit:
	@scripts/bootstrap test
	@[ -f build/native/CMakeCache.txt ] || cmake --preset native
	cmake --build --preset native -j$(JOBS)
	ctest --preset native -j$(JOBS)

# The fuzz targets, each for FUZZ_SECONDS; fails when any of them crashes or breaks a rule, and
# keeps the input under build/fuzz/artifacts. Under `make test` each runs at least 30 seconds.
FUZZ_SECONDS ?= 30
fuzz:
	@scripts/bootstrap test
	FUZZ_SECONDS=$(FUZZ_SECONDS) tests/fuzz/run

# Checks the resources and headers of the executables that `make build` made.
resources:
	@scripts/bootstrap test
	/usr/bin/python3 tests/resources/check_resources.py

# The suite builds its own programs (the probe, svctest, the sample drivers) with CMake.
e2e: build
	@scripts/bootstrap test
	tests/e2e/run

# Every #include in src/ points down the layers base <- service <- ui <- app.
.PHONY: layers
layers:
	/usr/bin/python3 tests/layers/check_layers.py src

# The README's scripts are the copies under examples/ that the end-to-end suite runs.
.PHONY: examples
examples:
	/usr/bin/python3 tests/examples/check_examples.py

# Run in sequence, also under make -j.
test:
	scripts/bootstrap test
	$(MAKE) layers
	$(MAKE) examples
	$(MAKE) shellcheck
	$(MAKE) pyflakes
	$(MAKE) build
	$(MAKE) unit
	$(MAKE) fuzz FUZZ_SECONDS=$$(( $(FUZZ_SECONDS) > 30 ? $(FUZZ_SECONDS) : 30 ))
	$(MAKE) resources
	$(MAKE) clang
	$(MAKE) format-check
	$(MAKE) tidy
	$(MAKE) dist-check
	$(MAKE) e2e

run:
	scripts/bootstrap test
	$(MAKE) build
	scripts/run

bench:
	scripts/bootstrap test
	$(MAKE) build
	scripts/bench

# ---- The release, the picture and the checks CI keeps ----------------------------------------

# The same executables built by clang (warnings are errors there too), and their resources
# checked. These copies stay in build/clang-*/out and are never stamped or shipped: file date 0.
clang:
	@scripts/bootstrap test
	@for preset in clang-x86 clang-x64; do \
	  [ -f build/$$preset/CMakeCache.txt ] || cmake --preset $$preset >/dev/null || exit 1; \
	  cmake --build --preset $$preset -j$(JOBS) || exit 1; \
	done
	/usr/bin/python3 tests/resources/check_resources.py --epoch 0 \
	  --x86 build/clang-x86/out/Tavrin.exe --x64 build/clang-x64/out/Tavrin.exe

# Every C and C++ file of the tree, committed or new, in the committed format.
FORMAT_FILES = $(wildcard $(shell git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c'))
format:
	@scripts/bootstrap test
	clang-format -i $(FORMAT_FILES)
format-check:
	@scripts/bootstrap test
	clang-format --dry-run --Werror $(FORMAT_FILES)

# The program code and the tests, each as the build that compiles it; fails on any finding.
tidy:
	@scripts/bootstrap test
	scripts/tidy

# The tree's files, committed or new, whose first line matches the pattern: scripts by their
# shebang (or shellcheck's own line in a script that is only sourced), so a new one is checked too.
TREE_FILES = git ls-files --cached --others --exclude-standard
first_line = $(shell $(TREE_FILES) | xargs -r awk 'FNR == 1 { if (/$(1)/) print FILENAME; nextfile }')
SHELL_SCRIPTS = $(call first_line,^(\#!.*bash|\# shellcheck shell=bash))
PYTHON_SCRIPTS = $(sort $(call first_line,^\#!.*python) $(shell $(TREE_FILES) -- '*.py'))

# Every bash script; a sourced file is followed from the script that sources it.
shellcheck:
	@scripts/bootstrap test
	shellcheck --external-sources --source-path=SCRIPTDIR $(SHELL_SCRIPTS)
	@echo "shellcheck: $(words $(SHELL_SCRIPTS)) scripts are clean"

# Every Python script, for names that are unused or undefined.
pyflakes:
	@scripts/bootstrap test
	pyflakes3 $(PYTHON_SCRIPTS)
	@echo "pyflakes: $(words $(PYTHON_SCRIPTS)) scripts are clean"

# dist/Tavrin-NAME.zip and dist/SHA256SUMS; two runs on one commit give the same bytes.
# With SIGN_CERT and SIGN_KEY (and SIGN_TIMESTAMP_URL for an RFC 3161 time stamp) both
# executables are signed first; without them the release is unsigned.
dist: build
	@[ -z "$$SIGN_CERT$$SIGN_KEY" ] || scripts/bootstrap sign
	/usr/bin/python3 scripts/dist
# An unsigned release of its own in build/dist-check, whatever the environment holds, and then
# the signing with a certificate made for the check in a scratch directory: the release in dist/
# is never written.
DIST_CHECK = build/dist-check
dist-check: export SIGN_CERT :=
dist-check: export SIGN_KEY :=
dist-check: export SIGN_TIMESTAMP_URL :=
dist-check: build
	@scripts/bootstrap test
	rm -rf $(DIST_CHECK)
	/usr/bin/python3 scripts/dist --out $(DIST_CHECK)
	/usr/bin/python3 tests/dist/check_dist.py --dist $(DIST_CHECK)
	/usr/bin/python3 tests/dist/check_signing.py

# docs/dialog.png, the README's picture, from the picture that `make run` takes on a virtual
# display (make run itself leaves it under build/screenshots).
screenshot:
	scripts/bootstrap test
	$(MAKE) build
	env -u DISPLAY scripts/run x64
	cp build/screenshots/dialog.png docs/dialog.png

clean:
	@# End the private Wine prefix's server before its files go.
	@if [ -d build/wine ]; then WINEPREFIX=$(CURDIR)/build/wine wineserver -k 2>/dev/null || true; fi
	rm -rf build dist
