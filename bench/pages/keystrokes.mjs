// A search typed one character at a time, as the owner types it: each
// keystroke timed in the page's own clock from its input event to the task
// after the next animation frame (the narrowed page on the screen). Answers
// the times and the text of `countSelector` once the whole text is typed.
export function timeKeystrokes(page, { fieldId, text, countSelector }) {
  return page.evaluate(async ({ id, typed, counter }) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const times = [];
    for (let length = 1; length <= typed.length; length += 1) {
      const field = document.getElementById(id);
      field.value = typed.slice(0, length);
      field.setSelectionRange(length, length);
      const started = performance.now();
      field.dispatchEvent(new Event('input', { bubbles: true }));
      await painted();
      times.push(performance.now() - started);
    }
    return { times, listed: document.querySelector(counter)?.textContent ?? '' };
  }, { id: fieldId, typed: text, counter: countSelector });
}
