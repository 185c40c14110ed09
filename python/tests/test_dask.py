"""The Dask route: a CSV read by dask.dataframe as texts, each partition assessed by tovalix.assess
on a local cluster of two worker processes, gives tovalix-batch's cells."""
import pandas as pd
import pytest

import tovalix
from conftest import ADDED, assert_same_cells

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("distributed")


def test_partitions_on_two_worker_processes_give_the_cli_cells(generated_csv, generated_cli):
    # Error cells name their line within the partition; the generated table has none that
    # does (its sexes are all readable), so the whole table's run is the yardstick.
    sexes = pd.read_csv(generated_csv, usecols=["sex"], dtype=str)["sex"]
    assert set(sexes) <= {"0", "1", "2"}

    size = generated_csv.stat().st_size
    meta = pd.DataFrame({name: pd.Series(dtype=object) for name in ADDED})
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        assert len(client.scheduler_info()["workers"]) == 2
        table = dd.read_csv(str(generated_csv), dtype=str, keep_default_na=False, blocksize=size // 9)
        assert table.npartitions >= 8
        result = table.map_partitions(tovalix.assess, threads=1, meta=meta).compute()
    assert_same_cells(result, generated_cli)
