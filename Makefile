# The two entry points: `make run` starts the program, `make test` runs every test.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: setup build run test bench clean

setup:
	@bash scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD)

run: build
	bash scripts/run.sh $(BUILD)/src/tarvolini

test: build
	bash scripts/test.sh $(BUILD)

bench: build
	bash scripts/bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
