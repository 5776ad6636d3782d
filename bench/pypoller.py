#!/usr/bin/python3
"""The reference poller of bench/poll_cost: the simplest script that polls a
supply the way the program does, with python3-serial.

  bench/pypoller.py DEVICE [--dmm] [--interval-ms 81]

Polls until SIGTERM or SIGINT, then prints the number of polls."""
import argparse, signal, time
import serial

args = argparse.ArgumentParser()
args.add_argument("device")
args.add_argument("--dmm", action="store_true", help="ask for the multimeter too (two reply lines)")
args.add_argument("--interval-ms", type=float, default=81)
opts = args.parse_args()
running = True
def stop(*_):
    global running
    running = False
signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)

port = serial.Serial(opts.device, 115200, stopbits=serial.STOPBITS_TWO, timeout=1)
command = b"MEAS:ALL:INFO?;CONF:ALL?\n" if opts.dmm else b"MEAS:ALL:INFO?\n"
polls, due = 0, time.monotonic()
while running:
    port.write(command)
    fields = port.readline().decode(errors="replace").strip().split(",")
    if opts.dmm:
        fields += port.readline().decode(errors="replace").strip().split(",")
    try:
        volts, amps = float(fields[0]), float(fields[1])
        watts, output_on = volts * amps, fields[6] in ("1", "2")
        polls += 1
    except (ValueError, IndexError):
        pass
    due += opts.interval_ms / 1000
    time.sleep(max(0.0, due - time.monotonic()))
print(polls, flush=True)
