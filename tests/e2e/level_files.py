"""Level files as the end-to-end tests make and compare them: 68 x 40 cells, row
by row, each cell's kind a 4-byte little-endian integer."""

COLUMNS, ROWS = 68, 40
EMPTY, GOLD, WALL, SNAKE = 0, 5, 9, 13


def blank_level():
    """A grid {(column, row): kind} of the blank level: walls round the edge."""
    grid = {(c, r): EMPTY for c in range(COLUMNS) for r in range(ROWS)}
    for c in range(COLUMNS):
        grid[c, 0] = grid[c, ROWS - 1] = WALL
    for r in range(ROWS):
        grid[0, r] = grid[COLUMNS - 1, r] = WALL
    return grid


def level_bytes(grid):
    """The file bytes of a grid {(column, row): kind}."""
    return b"".join((grid[c, r] & 0xFFFFFFFF).to_bytes(4, "little") for r in range(ROWS) for c in range(COLUMNS))
