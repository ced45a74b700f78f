// The owner's keyboard, as the suites that work with real keys use it.

// Presses each key in turn: a key's name, or one character of a string.
export async function typeKeys(page, keys) {
  for (const key of keys) await page.keyboard.press(key);
}

// Whether the focused element matches `selector`.
export function inUse(page, selector) {
  return page.evaluate((wanted) => document.activeElement?.matches(wanted) ?? false, selector);
}

// The focus put into `field` afresh from `from`, so that a date field starts
// on its first part.
export async function focusAfresh(page, field, from) {
  await page.focus(from);
  await page.focus(field);
}
