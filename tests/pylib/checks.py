"""The failure every protocol test client raises when a check does not hold."""


class Failure(Exception):
    pass


def check(cond, text):
    if not cond:
        raise Failure(text)
