// The middle value of the measured rounds (the mean of the two middle ones
// for an even count): one slow round from a collection or a busy processor
// does not move it.
export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The value that `share` percent of the measured values are at most (the
// nearest rank): how slow the slow ones are, past one odd round.
export function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length, Math.max(1, Math.ceil((share / 100) * sorted.length))) - 1];
}
