# The two commands a newcomer needs: `make play` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
GENERATOR  := -G Ninja
CONFIGURE  := cmake -S . $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKA_WERROR=ON

.PHONY: setup configure build play test test-asan bench bench-render clean

setup:
	@bash scripts/setup

configure: setup
	@$(CONFIGURE) -B $(BUILD) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the game, then opens the window when there is a display; otherwise says
# so and plays headless.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target knockabout
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD)/knockabout $(ARGS); \
	else \
	  echo "No display found: running headless (knockabout --headless --matches 3)."; \
	  ./$(BUILD)/knockabout --headless --matches 3 $(ARGS); \
	fi

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: setup
	@$(CONFIGURE) -B $(ASAN_BUILD) -DKA_SANITIZE=ON -DKA_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	@./$(BUILD)/bench/knockabout_bench

# Rendered frames only, in a virtual display of their own with software GL, so that the
# figures do not depend on the desktop or its graphics card.
bench-render: build
	@command -v xvfb-run >/dev/null || { echo "bench-render needs Xvfb: apt-get install xvfb"; exit 1; }
	@LIBGL_ALWAYS_SOFTWARE=1 SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1080x1920x24 -nolisten tcp" \
	  ./$(BUILD)/bench/knockabout_bench --benchmark_filter='^BM_Rendered' $(ARGS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
