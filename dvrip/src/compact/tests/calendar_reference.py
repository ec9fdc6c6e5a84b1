"""Calendar facts of 1900-2100 from Python's calendar module, one month a
line: year, month, weekday of the 1st (0 Sunday), days in the month, then
for each weekday 0..6 (Sunday first) the day of its first and of its last
occurrence."""
import calendar

for year in range(1900, 2101):
    for month in range(1, 13):
        first, days = calendar.monthrange(year, month)
        first = (first + 1) % 7  # Python counts from Monday
        fields = [year, month, first, days]
        for weekday in range(7):
            day = 1 + (weekday - first) % 7
            last = day + 7 * ((days - day) // 7)
            fields += [day, last]
        print(" ".join(map(str, fields)))
