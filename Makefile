# The two commands a newcomer needs: `make run` and `make test`.
BUILD_RELEASE := build/release
BUILD_TEST := build/asan
JOBS ?= $(shell nproc)

.PHONY: run test bench deps build-release build-test clean

deps:
	@scripts/install-deps

build-release: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVO_TESTS=OFF -DLUMIVO_BENCH=ON
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

build-test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIVO_SANITIZE=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)

# Without a display the program says so in one line and ends; that is no failure of make.
run: build-release
	@$(BUILD_RELEASE)/app/lumivo || { status=$$?; [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] || exit $$status; }

test: build-test
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

# Speed measurements; not part of the tests.
bench: build-release
	$(BUILD_RELEASE)/bench/lumivo-bench

clean:
	rm -rf build
