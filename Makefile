# The two set-up commands of the README.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: test run build setup configure

setup:
	@bash tools/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithAsserts >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash tools/run-tests $(BUILD)

run: build
	@bash tools/run-app $(BUILD)
