#pragma once

// A tree for the room check's own test: a feature's header and QML type.
class BetaThing;
