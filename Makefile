# The two set-up commands are `make run` and `make test`; both install what is missing first.
SHELL := /bin/bash
.PHONY: deps configure build build-win build-host run test test-host test-win bench dist clean

deps:
	@scripts/setup-deps

build-win: deps
	@[ -f build/win/build.ninja ] || cmake --preset win >/dev/null
	cmake --build --preset win

build-host: deps
	@[ -f build/host/build.ninja ] || cmake --preset host >/dev/null
	cmake --build --preset host

build: build-win build-host

# Only Penloom.exe and what it needs: a first start does not wait for the test programs.
run: deps
	@[ -f build/win/build.ninja ] || cmake --preset win >/dev/null
	cmake --build --preset win --target Penloom
	scripts/run-penloom

test: build
	scripts/run-tests

test-host: build-host
	scripts/run-tests host

test-win: build-win
	scripts/run-tests win

bench: build-win dist
	@[ -f build/bench/build.ninja ] || cmake --preset bench >/dev/null
	cmake --build --preset bench
	scripts/run-bench

# Release build of its own; the build strips Penloom.exe before PLMsetup embeds it, so both ship the same bytes.
# The preset is applied each time, so a change of its flags reaches an existing build folder.
dist: deps
	@cmake --preset dist >/dev/null
	cmake --build --preset dist
	mkdir -p dist/symbols
	cp build/dist/app/Penloom.exe build/dist/installer/PLMsetup.exe dist/
	cp build/dist/symbols/Penloom.exe.debug build/dist/symbols/PLMsetup.exe.debug dist/symbols/
	@ls -l dist dist/symbols
	@scripts/check-dist-sizes dist

clean:
	rm -rf build dist
